#pragma once
// The system's requests to end (SIGTERM and SIGINT) taken as an event to wait for, instead of
// ending the process wherever it stands. While this object lives they are held back from the
// thread that made it and from every thread that thread starts afterwards, so make it before
// those threads; ending it lets them through again (one still pending then ends the process).
namespace qn {

class TerminationRequests {
 public:
  TerminationRequests();
  ~TerminationRequests();
  TerminationRequests(const TerminationRequests&) = delete;
  TerminationRequests& operator=(const TerminationRequests&) = delete;

  // Returns once a request has come; one that came before the call counts.
  void wait() const;
};

}  // namespace qn
