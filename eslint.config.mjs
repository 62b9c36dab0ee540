// Lint rules for the page and its tests; `make test` runs them (lint.page in cmake/tests.cmake).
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
      // A view is drawn by named functions, each readable in a screen or two.
      'max-lines-per-function': ['error', { max: 120, skipBlankLines: true, skipComments: true }],
      'no-restricted-properties': [
        'error',
        { property: 'innerHTML', message: 'Build elements and set textContent; never markup from text.' },
        { property: 'outerHTML', message: 'Build elements and set textContent; never markup from text.' },
        { property: 'insertAdjacentHTML', message: 'Build elements and set textContent; never markup from text.' },
      ],
    },
  },
  {
    // The native side is reached from each area's requests module and the base alone.
    files: ['web/src/**/*.js'],
    ignores: ['web/src/base/**', 'web/src/**/requests.js'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector: "CallExpression[callee.name='invoke'], CallExpression[callee.property.name='invoke']",
          message: "Call the native side from the area's requests.js.",
        },
      ],
    },
  },
  {
    files: ['tests/page/**/*.mjs', 'web/scenes/*.mjs'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'module' },
  },
];
