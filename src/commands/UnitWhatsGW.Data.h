#pragma once

#include <string>

#include "session/UnitPadrao.Data.h"

// The client of the WhatsGW gateway "DataWhatsGW": one POST per operation through the
// session's request runner (DataHttp.RequisicaoHTTP, provider apiWhatsappGW), which
// records each exchange in API_REQUISICAO*. The gateway's address is the parameter
// "WhatsappGWURL" (scheme and host; default "https://app.whatsgw.com.br"), the paths are
// "/api/WhatsGw/Send" and "/api/WhatsGw/CheckExistNumbers". Each request waits at most
// 5000 ms to connect and 5000 ms for the answer.
//
// The key travels in the body; it shows as "****" in the log lines and in the stored
// copy of the body. True when the gateway answered with a 2xx status and a "result" that
// is not "FAIL" in any letter case. An answer that is not a JSON object with a string
// member "result" raises std::runtime_error to the caller.
class TDataWhatsGW : public TDataPadrao {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataWhatsGW(const TDataModule* owner, TDataSession* session);

  bool EnviaTexto(const std::string& apikey, const std::string& phone_number, const std::string& message_custom_id,
                  const std::string& message_body, const std::string& contact_phone_number);
  // message_body: the file's bytes in Base64.
  bool EnviaArquivo(const std::string& apikey, const std::string& phone_number, const std::string& message_body,
                    const std::string& Fmessage_body_filename, const std::string& Fmessage_body_mimetype,
                    const std::string& Fmessage_caption, const std::string& Fmessage_type,
                    const std::string& message_custom_id, const std::string& contact_phone_number);
  // numbers: comma-separated digits.
  bool CheckExistNumbers(const std::string& apikey, const std::string& phone_number, const std::string& Fnumbers);

  // The gateway's user agent, sent with every request.
  static const char* const UserAgent;
};
