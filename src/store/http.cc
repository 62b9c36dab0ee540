/*
 * Runs one HTTPS request on a libcurl easy handle and reports how it ended. perform takes a fresh
 * or kept handle, sets every option and blocks in the transfer, while the header, body and
 * progress callbacks fill the Response and share one Transfer on its stack. A callback told to
 * stop, or past the body limit, sets a flag there and returns an abort value; perform reads the
 * flags afterwards to choose the outcome. Parsed root certificates are kept for the whole process,
 * under a mutex.
 */
#include "store/http.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/files.h"

namespace qn::store::http {
namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl needs its global set-up before the first handle is made; call_once keeps requests that
// start on several threads at once from racing through it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;

class SList {
 public:
  SList() = default;
  SList(const SList&) = delete;
  SList& operator=(const SList&) = delete;
  ~SList() { curl_slist_free_all(list_); }
  bool append(const std::string& line) {
    // On failure the append returns null and leaves the old list intact, so list_ is replaced only
    // on success and the destructor still frees what was there.
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (next == nullptr) return false;
    list_ = next;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string_view trim_line(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The state one transfer's callbacks share.
struct Transfer {
  const Request* request = nullptr;
  Response* response = nullptr;
  CURL* easy = nullptr;
  SteadyClock::time_point started;
  SteadyClock::time_point last_activity;
  // Starts at -1, which no byte count equals, so the first progress call counts as a change.
  curl_off_t last_seen = -1;
  Headers pending;
  bool head_done = false;
  bool limit_hit = false;
  bool stopped = false;
};

// libcurl calls this once per header line. Returning anything but n aborts the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  if (t->head_done) return n;  // trailers
  // A new status line starts another head, so headers gathered for an earlier one, such as a 100
  // answer, must not leak into it.
  if (line.starts_with("HTTP/")) {
    t->pending.clear();
    return n;
  }
  const std::string_view text = trim_line(line);
  if (!text.empty()) {
    const auto colon = text.find(':');
    if (colon != std::string_view::npos)
      t->pending.emplace_back(lower(trim_line(text.substr(0, colon))), std::string(trim_line(text.substr(colon + 1))));
    return n;
  }
  // The empty line has ended a head; the status now decides whether it is the final one.
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) {  // an interim answer; the real head follows
    t->pending.clear();
    return n;
  }
  t->head_done = true;
  t->last_activity = SteadyClock::now();
  t->response->head.status = status;
  t->response->head.headers = std::move(t->pending);
  t->pending.clear();
  if (t->request->on_head && !t->request->on_head(t->response->head)) {
    t->stopped = true;
    return 0;
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->last_activity = SteadyClock::now();
  if (t->request->sink) {
    t->response->received += n;
    if (!t->request->sink(std::string_view(data, n))) {
      t->stopped = true;
      return 0;
    }
    return n;
  }
  const std::uint64_t limit = t->request->body_limit;
  const std::uint64_t have = t->response->body.size();
  // With a limit of 10 and 8 bytes held, a piece of 5 has room for 2: those are kept, and the 0
  // returned aborts. A body of exactly 10 bytes still completes, since only a byte beyond the room
  // trips this. With a limit of 0 the first body byte does.
  const std::uint64_t room = limit > have ? limit - have : 0;
  if (n > room) {
    t->response->body.append(data, static_cast<size_t>(room));
    t->response->received += room;
    t->limit_hit = true;
    return 0;
  }
  t->response->body.append(data, n);
  t->response->received += n;
  return n;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  (void)dltotal;
  (void)ultotal;
  auto* t = static_cast<Transfer*>(user);
  const curl_off_t seen = dlnow + ulnow;
  auto now = SteadyClock::now();
  if (seen != t->last_seen) {
    t->last_seen = seen;
    // Before the head is in, moving bytes do not extend the wait: a slow upload counts against the
    // bound too.
    if (t->head_done) t->last_activity = now;
  }
  if (t->request->keep_going) {
    const auto before = now;
    const bool go_on = t->request->keep_going();
    now = SteadyClock::now();
    // Time spent in the caller's checkpoint (a pause) is not the store's silence.
    t->last_activity += now - before;
    // Both marks move by the time spent, so a pause of 60 s uses up none of the idle bound,
    // whichever mark is in force below.
    t->started += now - before;
    if (!go_on) {
      t->stopped = true;
      return 1;
    }
  }
  // A time-out aborts without setting a flag, so perform reports it as no_answer before the head
  // and as broken after it.
  const auto since = t->head_done ? t->last_activity : t->started;
  if (now - since > t->request->idle_timeout) return 1;
  return 0;
}

// The trusted roots, parsed once per process: the system store that libcurl would load, plus the
// extra authority of the test options. Loading the system bundle costs tens of milliseconds with
// OpenSSL 3, far more than a block request should spend on it; a store is never changed once made.
struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// The map owns each store, so the returned pointer stays valid for the life of the process and
// callers must not free it. The key holds the PEM text itself, so a changed extra file gets a new
// store. Failures are not kept; the next call tries again.
X509_STORE* trusted_roots(const std::string& system_bundle, const std::string& system_folder,
                          const std::string& extra_pem) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<X509_STORE, StoreFree>> made;
  std::lock_guard lock(mutex);
  const std::string key = system_bundle + '\n' + system_folder + '\n' + extra_pem;
  if (auto found = made.find(key); found != made.end()) return found->second.get();
  std::unique_ptr<X509_STORE, StoreFree> roots(X509_STORE_new());
  if (!roots) return nullptr;
  bool loaded = false;
  if (!system_bundle.empty()) loaded = X509_STORE_load_file(roots.get(), system_bundle.c_str()) == 1;
  // One source that loads is enough; OpenSSL's default paths are used only when neither did.
  if (!system_folder.empty()) loaded = X509_STORE_load_path(roots.get(), system_folder.c_str()) == 1 || loaded;
  if (!loaded) X509_STORE_set_default_paths(roots.get());
  // OpenSSL's error queue belongs to the thread: entries left by a failed load could be taken for
  // errors of a later TLS call.
  ERR_clear_error();
  if (!extra_pem.empty()) {
    BIO* bio = BIO_new_mem_buf(extra_pem.data(), static_cast<int>(extra_pem.size()));
    if (bio == nullptr) return nullptr;
    int added = 0;
    // Reads certificates until none is left, which also queues an error, cleared below. The store
    // holds its own reference to each one added, so ours is freed every time.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
      if (X509_STORE_add_cert(roots.get(), cert) == 1) ++added;
      X509_free(cert);
    }
    BIO_free(bio);
    ERR_clear_error();
    if (added == 0) return nullptr;
  }
  return made.emplace(key, std::move(roots)).first->second.get();
}

CURLcode use_trusted_roots(CURL* /*easy*/, void* ssl_ctx, void* user) {
  auto* roots = static_cast<X509_STORE*>(user);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), roots);  // takes its own reference
  return CURLE_OK;
}

std::string info_text(CURL* easy, CURLINFO what) {
  char* value = nullptr;
  if (curl_easy_getinfo(easy, what, &value) != CURLE_OK || value == nullptr) return {};
  return value;
}

// curl_easy_setopt is variadic and converts nothing, so T must be the exact type the option
// expects: hence the 0L literals and the casts to long and curl_off_t at the calls.
template <class T>
bool set(CURL* easy, CURLoption option, T value) {
  return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

}  // namespace

const std::string* Head::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return &value;
  return nullptr;
}

Connection::Connection() = default;
// The source is left null, so only one of the two objects cleans up the handle.
Connection::Connection(Connection&& other) noexcept : easy_(std::exchange(other.easy_, nullptr)) {}
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (easy_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = std::exchange(other.easy_, nullptr);
  }
  return *this;
}
Connection::~Connection() {
  if (easy_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

Response perform(const Request& request, const HttpOptions& options, Connection* connection) {
  global_init();
  Response response;
  // A kept handle is reset to no options: its open connection and TLS session stay.
  Easy fresh;
  CURL* e = nullptr;
  if (connection != nullptr && connection->easy_ != nullptr) {
    e = static_cast<CURL*>(connection->easy_);
    // Also drops the pointers to the previous call's Transfer, header list and request body, which
    // ended with that call.
    curl_easy_reset(e);
  } else {
    fresh.reset(curl_easy_init());
    if (!fresh) return response;
    e = fresh.get();
    // Ownership passes to the connection at once, so the handle is kept even when a later step
    // returns early; otherwise fresh frees it on return.
    if (connection != nullptr) connection->easy_ = fresh.release();
  }

  Transfer t;
  t.request = &request;
  t.response = &response;
  t.easy = e;

  std::string extra_pem;
  if (!options.extra_ca_file.empty()) {
    auto pem = files::read_bounded(options.extra_ca_file, 1 << 20);
    if (!pem) return response;
    extra_pem = std::move(*pem);
  }
  // Must be asked before CAINFO and CAPATH are set to null below. The reset of a kept handle
  // brings the built-in paths back, so it finds the same store again.
  X509_STORE* roots = trusted_roots(info_text(e, CURLINFO_CAINFO), info_text(e, CURLINFO_CAPATH), extra_pem);
  if (roots == nullptr) return response;

  SList headers;
  SList connect_to;
  // The first failure skips all remaining options, and the request ends as no_answer without being
  // sent.
  bool ok = true;
  for (const auto& h : request.headers) ok = ok && headers.append(h);
  if (request.method == Method::post && !request.content_type.empty())
    ok = ok && headers.append("Content-Type: " + request.content_type);
  ok = ok && headers.append("Expect:");  // no 100-continue round trip
  for (const auto& entry : options.connect_to) ok = ok && connect_to.append(entry);

  ok = ok && set(e, CURLOPT_URL, request.url.c_str());
  ok = ok && set(e, CURLOPT_PROTOCOLS_STR, "https");
  ok = ok && set(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  ok = ok && set(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs, which is unsafe with several threads.
  ok = ok && set(e, CURLOPT_NOSIGNAL, 1L);
  ok = ok && set(e, CURLOPT_SSL_VERIFYPEER, 1L);
  ok = ok && set(e, CURLOPT_SSL_VERIFYHOST, 2L);
  ok = ok && set(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  if (!request.user_agent.empty()) ok = ok && set(e, CURLOPT_USERAGENT, request.user_agent.c_str());
  ok = ok && set(e, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == Method::post) {
    ok = ok && set(e, CURLOPT_POST, 1L);
    // The explicit size lets a body with zero bytes go out whole. libcurl does not copy
    // POSTFIELDS, so request.body must stay unchanged until the transfer ends.
    ok = ok && set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    ok = ok && set(e, CURLOPT_POSTFIELDS, request.body.c_str());
  } else {
    ok = ok && set(e, CURLOPT_HTTPGET, 1L);
  }
  std::string range;
  if (request.range) {
    // First 0 and last 1023 give "0-1023"; first 1024 without a last gives the open range "1024-".
    range = std::to_string(request.range->first) + "-";
    if (request.range->last) range += std::to_string(*request.range->last);
    ok = ok && set(e, CURLOPT_RANGE, range.c_str());
  }
  if (connect_to.get() != nullptr) {
    ok = ok && set(e, CURLOPT_CONNECT_TO, connect_to.get());
    ok = ok && set(e, CURLOPT_PROXY, "");  // the mapping names the test server itself
  }
  // libcurl loads no roots of its own; the context gets the shared, already parsed ones.
  ok = ok && set(e, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  ok = ok && set(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  ok = ok && set(e, CURLOPT_SSL_CTX_FUNCTION, &use_trusted_roots);
  ok = ok && set(e, CURLOPT_SSL_CTX_DATA, static_cast<void*>(roots));
  ok = ok && set(e, CURLOPT_HEADERFUNCTION, &on_header);
  ok = ok && set(e, CURLOPT_HEADERDATA, static_cast<void*>(&t));
  ok = ok && set(e, CURLOPT_WRITEFUNCTION, &on_body);
  ok = ok && set(e, CURLOPT_WRITEDATA, static_cast<void*>(&t));
  ok = ok && set(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  ok = ok && set(e, CURLOPT_XFERINFODATA, static_cast<void*>(&t));
  // Progress calls are off by default; without this line neither the idle bound nor keep_going
  // would work.
  ok = ok && set(e, CURLOPT_NOPROGRESS, 0L);
  // Build files are large: a bigger receive buffer means far fewer reads, polls and callbacks.
  if (request.sink) ok = ok && set(e, CURLOPT_BUFFERSIZE, 512L * 1024);
  if (!ok) return response;

  // Taken after the set-up, so time spent parsing roots does not count towards the wait for the
  // head.
  t.started = SteadyClock::now();
  t.last_activity = t.started;
  const CURLcode rc = curl_easy_perform(e);

  // The flags are checked before rc, because a callback's abort also makes rc an error and would
  // otherwise read as broken. A stop from on_head comes after head_done, so its response keeps the
  // head.
  if (!t.head_done) {
    response.head = {};
    response.body.clear();
    response.outcome = t.stopped ? Outcome::stopped : Outcome::no_answer;
  } else if (t.limit_hit) {
    response.outcome = Outcome::limit_reached;
  } else if (t.stopped) {
    response.outcome = Outcome::stopped;
  } else {
    response.outcome = rc == CURLE_OK ? Outcome::complete : Outcome::broken;
  }
  return response;
}

}  // namespace qn::store::http
