#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file fetched over HTTP(S) through libcurl (the same client layer as HttpClient) and
// streamed to disk. The body is written under a temporary name beside the destination
// (common/AtomicFile) and published under the destination's name only when the whole
// answer arrived with a 2xx status and Accept (when given) took it: a broken, refused or
// timed-out transfer never leaves anything under the final name, and an older file there
// stays as it was.
//
// Plain http is refused unless AllowPlainHttp is set; https always checks the server's
// certificate and name, against CaFile when one is given, else the system's store.
// Redirects are not followed and no proxy is used.

struct HttpDownloadProgress {
  std::int64_t BytesToDownload = 0;  // from Content-Length; 0 while unknown
  std::int64_t BytesDownloaded = 0;
  std::int64_t AverageSpeed = 0;     // bytes a second since the start
  int Hour = 0, Min = 0, Sec = 0;    // estimated time left; 0 while unknown
};

struct HttpDownloadRequest {
  std::string Url;
  // The final path; its folder must exist.
  std::string Destination;
  std::string CaFile;
  bool AllowPlainHttp = false;
  long ConnectTimeoutMs = 10000;
  // Bounds the whole transfer.
  long TotalTimeoutMs = 300000;
  // The largest body taken, in bytes; 0: no limit. An answer announcing more is refused
  // before its body is read, and one sending more without saying so is cut as soon as it
  // passes the limit.
  std::int64_t MaxBytes = 0;
  // Called when the answer's headers are in and then at most every ProgressIntervalMs
  // while the body comes, and once at its end.
  std::function<void(const HttpDownloadProgress&)> Progress;
  long ProgressIntervalMs = 5000;
  // Offered the whole temporary file before it is published; false discards it, with
  // reason as the result's Error.
  std::function<bool(const std::string& temporaryPath, std::string& reason)> Accept;
};

struct HttpDownloadResult {
  bool Ok = false;        // published under Destination
  bool TimedOut = false;  // TotalTimeoutMs ran out
  bool Refused = false;   // not tried: plain http not allowed, or the address does not parse
  bool TooLarge = false;  // the body passed MaxBytes
  long Status = 0;        // the HTTP status, 0 when none arrived
  std::int64_t Bytes = 0;
  std::string Error;      // why not Ok
};

HttpDownloadResult HttpDownload(const HttpDownloadRequest& request);

// The scheme and host of url, lower case, as libcurl reads them; false when url does not
// parse as an absolute URL.
bool HttpUrlSchemeHost(const std::string& url, std::string& scheme, std::string& host);
