/*
 * Runs a function on a thread with a chosen stack size, joins it and carries any exception back to
 * the caller through Job.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <exception>

namespace qn {
namespace {

struct Job {
  const std::function<void()>* body;
  std::exception_ptr thrown;
};

// An exception leaving a thread's start function would end the whole process, so it is stored
// instead.
void* run_job(void* p) {
  auto* job = static_cast<Job*>(p);
  try {
    (*job->body)();
  } catch (...) {
    job->thrown = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // Lives on the caller's stack, which holds because the join comes before any return once the
  // thread runs.
  Job job{&body, nullptr};
  pthread_t thread;
  // A size the system refuses, such as one below its minimum, gives false before any thread is
  // made.
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  if (job.thrown) std::rethrow_exception(job.thrown);
  return true;
}

}  // namespace qn
