// Lint rules for the page and its tests; `make test` runs them (tests/lint.cmake).
export default [
  {
    files: ['web/src/**/*.js'],
    languageOptions: {
      ecmaVersion: 2021,
      sourceType: 'module',
      globals: {
        window: 'readonly',
        document: 'readonly',
        localStorage: 'readonly',
        KeyboardEvent: 'readonly',
        Event: 'readonly',
        TextEncoder: 'readonly',
      },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none' }],
      'no-undef': 'error',
      'prefer-const': 'error',
      'no-restricted-properties': [
        'error',
        { property: 'innerHTML', message: 'Build elements and set textContent; never markup from text.' },
        { property: 'outerHTML', message: 'Build elements and set textContent; never markup from text.' },
        { property: 'insertAdjacentHTML', message: 'Build elements and set textContent; never markup from text.' },
      ],
    },
  },
  {
    files: ['tests/page/**/*.mjs', 'web/scenes/*.mjs'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'module' },
  },
];
