/*
 * Builds a MIME message and sends it over SMTP with libcurl. TMimeStream turns a TMailMessage into
 * a list of segments once, text pieces and attachment paths, and hands out the encoded bytes on
 * demand. Send drives it through ReadCallback, which curl calls for each upload buffer. Each
 * attempt rewinds the same stream with Restart, so every attempt sends the same boundary and Date.
 * Errors met while reading an attachment cross curl as a stored string and are raised after
 * curl_easy_perform returns.
 */
#include "platform/SmtpClient.h"


#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "platform/CurlHandles.h"
#include "platform/MailHeaders.h"

namespace {

// The message as an RFC 5322 / MIME text produced piece by piece: headers, the body and
// each attachment in base64 read from its file in fixed-size chunks, so the memory used
// does not depend on the attachments' sizes. Restart() begins again for a new attempt.
class TMimeStream {
 public:
  explicit TMimeStream(const TMailMessage& message);

  void Restart();
  // Copies up to size bytes of the message into buffer; 0 at the end. Raises ESmtpError
  // when an attachment cannot be read.
  std::size_t Read(char* buffer, std::size_t size);

 private:
  // A segment with an empty FilePath is text and goes out as is; otherwise the file is encoded
  // when it is reached, and the segment's Text is not read.
  struct TSegment {
    std::string Text;      // literal text, or
    std::string FilePath;  // a file sent as base64 lines
  };
  bool Refill();

  std::vector<TSegment> FSegments;
  // Index of the next segment Refill works on; it advances only when a text segment is taken or a
  // file runs out.
  std::size_t FSegment = 0;
  std::ifstream FFile;
  // True while FFile holds the attachment of FSegments[FSegment]; Refill opens it on first need.
  bool FFileOpen = false;
  std::vector<char> FChunk;
  // Encoded bytes made by the last Refill; FPendingPos counts how many of them Read has already
  // copied out.
  std::string FPending;
  std::size_t FPendingPos = 0;
};

}  // namespace


namespace {

// 57 input bytes make one 76-character base64 line; a chunk is many whole lines.
constexpr std::size_t kLineBytes = 57;
// 1024 lines per chunk: 58368 bytes read, 79872 characters produced with the CRLFs. Every chunk
// but a file's last is a multiple of 57 bytes, so padding appears only at the file's end and the
// chunks join into one valid base64 text.
constexpr std::size_t kChunkBytes = kLineBytes * 1024;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the base64 lines of data to out, reusing out's storage.
void AppendBase64Lines(const char* data, std::size_t size, std::string& out) {
  for (std::size_t line = 0; line < size; line += kLineBytes) {
    const std::size_t end = std::min(size, line + kLineBytes);
    std::size_t i = line;
    // Full groups: 3 bytes make 24 bits, cut into four 6-bit indices.
    for (; i + 3 <= end; i += 3) {
      const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                         (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
      out += kAlphabet[(v >> 18) & 63];
      out += kAlphabet[(v >> 12) & 63];
      out += kAlphabet[(v >> 6) & 63];
      out += kAlphabet[v & 63];
    }
    // One or two bytes left, only at the end of the data: 1 byte gives two characters and "==", 2
    // bytes give three characters and "=".
    if (i < end) {
      const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                         (i + 1 < end ? static_cast<unsigned char>(data[i + 1]) << 8 : 0u);
      out += kAlphabet[(v >> 18) & 63];
      out += kAlphabet[(v >> 12) & 63];
      out += i + 1 < end ? kAlphabet[(v >> 6) & 63] : '=';
      out += '=';
    }
    out += "\r\n";
  }
}

std::string MimeBoundary() {
  std::random_device device;
  std::string text = "=_tirsel_";
  // The index modulo 62 keeps to letters and digits, never '+' or '/'; with 24 such characters the
  // boundary is unlikely to appear in the body or in any base64 text.
  for (int i = 0; i < 24; ++i) text += kAlphabet[device() % 62];
  return text;
}

std::string MailboxList(const std::vector<TMailbox>& boxes) {
  std::string text;
  for (const TMailbox& box : boxes) {
    // Each further mailbox goes on a folded continuation line, keeping header lines short however
    // many recipients there are.
    if (!text.empty()) text += ",\r\n ";
    text += FormatMailbox(box.Name, box.Address);
  }
  return text;
}

std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // The numeric %z offset, such as -0300, states the zone of the local time.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

// A file name for Content-Disposition: quoted when plain ASCII, else RFC 2231 percent form.
std::string FileNameParameters(const std::string& name) {
  const std::string safe = HeaderSafeText(name);
  bool plain = true;
  for (unsigned char c : safe)
    if (c >= 0x7f) plain = false;
  // For example a"b.txt becomes filename="a\"b.txt"; a name holding a byte of 0x7f or above
  // instead has each byte outside letters, digits, '.', '-' and '_' written as %XX, so a blank
  // becomes %20 and a byte 0xC3 becomes %C3.
  if (plain) {
    std::string quoted;
    for (char c : safe) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return "filename=\"" + quoted + "\"";
  }
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : safe) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "filename*=UTF-8''" + encoded;
}

}  // namespace

// The boundary and the Date are fixed here, once per message, whatever the number of attempts.
TMimeStream::TMimeStream(const TMailMessage& message) : FChunk(kChunkBytes) {
  const std::string boundary = MimeBoundary();
  std::string head;
  head += "Date: " + DateHeader() + "\r\n";
  head += "From: " + FormatMailbox(message.From.Name, message.From.Address) + "\r\n";
  if (!message.To.empty()) head += "To: " + MailboxList(message.To) + "\r\n";
  if (!message.Cc.empty()) head += "Cc: " + MailboxList(message.Cc) + "\r\n";
  head += "Subject: " + EncodeHeaderText(message.Subject) + "\r\n";
  if (message.ReadingConfirmation)
    head += "Disposition-Notification-To: " + FormatMailbox(message.From.Name, message.From.Address) + "\r\n";
  head += "MIME-Version: 1.0\r\n";
  head += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  head += "--" + boundary + "\r\n";
  head += std::string("Content-Type: ") + (message.IsHTML ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
  head += "Content-Transfer-Encoding: base64\r\n\r\n";
  AppendBase64Lines(message.Body.data(), message.Body.size(), head);
  // The first segment holds every header plus the body part; the body goes in base64 so any byte
  // or line length passes.
  FSegments.push_back({head, {}});
  for (const TMailAttachment& attachment : message.Attachments) {
    std::string part = "--" + boundary + "\r\n";
    part += "Content-Type: application/octet-stream\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    part += "Content-Disposition: attachment; " + FileNameParameters(attachment.FileName) + "\r\n\r\n";
    FSegments.push_back({part, {}});
    // The file is only named here; its bytes are produced as Refill reaches this segment.
    FSegments.push_back({{}, attachment.Path});
  }
  FSegments.push_back({"--" + boundary + "--\r\n", {}});
  // Room for one chunk's output, 1024 lines of 78 characters plus slack, so appending a chunk does
  // not reallocate.
  FPending.reserve(kChunkBytes / kLineBytes * 78 + 16);
}

void TMimeStream::Restart() {
  FSegment = 0;
  // A fresh stream closes any file left open by an aborted attempt and clears its state flags.
  FFile = std::ifstream();
  FFileOpen = false;
  FPending.clear();
  FPendingPos = 0;
}

bool TMimeStream::Refill() {
  FPending.clear();
  FPendingPos = 0;
  // A file that yields no bytes is closed and skipped, so one call either fills FPending or
  // reaches the end.
  while (FSegment < FSegments.size()) {
    const TSegment& segment = FSegments[FSegment];
    if (segment.FilePath.empty()) {
      FPending.assign(segment.Text);
      ++FSegment;
      return true;
    }
    if (!FFileOpen) {
      FFile.open(segment.FilePath, std::ios::binary);
      if (!FFile) throw ESmtpError("Arquivo para anexo não pode ser lido: " + segment.FilePath);
      FFileOpen = true;
    }
    // A short read of the last chunk sets eof and fail but still yields got bytes; only bad()
    // means a read error.
    FFile.read(FChunk.data(), static_cast<std::streamsize>(FChunk.size()));
    const auto got = static_cast<std::size_t>(FFile.gcount());
    if (FFile.bad()) throw ESmtpError("Falha ao ler o anexo: " + segment.FilePath);
    if (got > 0) {
      AppendBase64Lines(FChunk.data(), got, FPending);
      return true;
    }
    FFile.close();
    FFile = std::ifstream();
    FFileOpen = false;
    ++FSegment;
  }
  // All segments done: Read then returns 0, which curl takes as the end of the upload.
  return false;
}

std::size_t TMimeStream::Read(char* buffer, std::size_t size) {
  // Refills only when every pending byte is out, so curl's buffer size need not match any segment.
  if (FPendingPos >= FPending.size() && !Refill()) return 0;
  const std::size_t count = std::min(size, FPending.size() - FPendingPos);
  FPending.copy(buffer, count, FPendingPos);
  FPendingPos += count;
  return count;
}

namespace {

struct TReadState {
  TMimeStream* Stream;
  std::string Error;  // an attachment failure, raised after curl returns
};

// Exceptions must not pass through curl's C frames, so the message is kept and CURL_READFUNC_ABORT
// makes curl_easy_perform fail; Send then raises it without another attempt.
size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* state = static_cast<TReadState*>(user);
  try {
    return state->Stream->Read(buffer, size * count);
  } catch (const std::exception& error) {
    state->Error = error.what();
    return CURL_READFUNC_ABORT;
  }
}

// curl_slist_append returns null when it fails and leaves the list as it was, so the old pointer
// is kept until a new one is known.
void Add(curl_slist*& list, const std::string& text) {
  curl_slist* grown = curl_slist_append(list, text.c_str());
  if (!grown) throw ESmtpError("Sem memória para a lista de destinatários");
  list = grown;
}

}  // namespace

void TSmtpClient::Send(const TMailMessage& message) const {
  IniciaCurl();
  curl_slist* rawRecipients = nullptr;
  for (const auto& box : message.To)
    if (!EnvelopeAddress(box.Address).empty()) Add(rawRecipients, '<' + EnvelopeAddress(box.Address) + '>');
  for (const auto& box : message.Cc)
    if (!EnvelopeAddress(box.Address).empty()) Add(rawRecipients, '<' + EnvelopeAddress(box.Address) + '>');
  for (const auto& address : message.Bcc)
    if (!EnvelopeAddress(address).empty()) Add(rawRecipients, '<' + EnvelopeAddress(address) + '>');
  std::unique_ptr<curl_slist, CurlFree> recipients(rawRecipients);
  // A null list means no address passed, so the message has no recipient at all.
  if (!recipients) throw ESmtpError("Nenhum destinatário informado");
  if (FAccount.Host.empty()) throw ESmtpError("Servidor SMTP não informado");

  // Unreadable attachments fail at once: another attempt would not find them either.
  for (const auto& attachment : message.Attachments)
    if (!std::ifstream(attachment.Path, std::ios::binary))
      throw ESmtpError("Arquivo para anexo não pode ser lido: " + attachment.Path);

  TMimeStream stream(message);
  const std::string url = std::string(FAccount.SetSSL ? "smtps://" : "smtp://") + FAccount.Host + ":" +
                          std::to_string(FAccount.Port);
  const std::string from = '<' + EnvelopeAddress(message.From.Address) + '>';
  std::string lastError;
  // At least one attempt even when Attempts is zero or negative; each uses a new handle and
  // rewinds the stream to its first byte.
  for (int attempt = 1; attempt <= std::max(1, Attempts); ++attempt) {
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) throw ESmtpError("Falha ao iniciar o cliente SMTP");
    stream.Restart();
    TReadState state{&stream, {}};
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from raising signals for its timeouts, which matters in a threaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ConnectTimeoutSeconds));
    // A server that stops answering must not hold the worker thread forever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer slower than 1 byte per second for 120 seconds is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host, on top of the peer check above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!FAccount.CaFile.empty()) {
      // CAINFO replaces the bundle file; the system's hashed folder stays trusted too.
      curl_easy_setopt(c, CURLOPT_CAINFO, FAccount.CaFile.c_str());
      curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // With smtps the link is TLS from the start; otherwise CURLUSESSL_ALL makes STARTTLS required.
    if (FAccount.SetTLS && !FAccount.SetSSL) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!FAccount.Username.empty()) {
      curl_easy_setopt(c, CURLOPT_USERNAME, FAccount.Username.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, FAccount.Password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadCallback);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return;
    // An attachment read failure ends the send at once; other failures are kept and retried.
    if (!state.Error.empty()) throw ESmtpError(state.Error);
    // curl's own text when it wrote one, else the generic text for the code.
    lastError = errorText[0] ? errorText : curl_easy_strerror(code);
  }
  throw ESmtpError("Falha no envio do email: " + lastError);
}
