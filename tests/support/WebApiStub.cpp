#include "support/WebApiStub.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

WebApiStub::WebApiStub(const std::string& key) : PythonStub("webapistub/webapistub.py", {"--key", key}) {}

void WebApiStub::Mode(const std::string& mode) const { WriteControl(nlohmann::json{{"mode", mode}}.dump()); }

void WebApiStub::Answer(const std::string& conteudo, const std::string& mode) const {
  WriteControl(nlohmann::json{{"mode", mode}, {"conteudo", conteudo}}.dump());
}

std::vector<WebApiStub::Request> WebApiStub::Requests() const {
  std::vector<Request> requests;
  for (const nlohmann::json& entry : Recorded()) {
    Request request;
    request.Method = entry["method"].get<std::string>();
    request.Path = entry["path"].get<std::string>();
    if (entry["content_type"].is_string()) request.ContentType = entry["content_type"].get<std::string>();
    std::ifstream body(Dir() + entry["body_file"].get<std::string>(), std::ios::binary);
    request.Body.assign(std::istreambuf_iterator<char>(body), std::istreambuf_iterator<char>());
    if (entry.contains("conteudo")) {
      request.HasConteudo = true;
      request.Conteudo = entry["conteudo"].get<std::string>();
    }
    requests.push_back(std::move(request));
  }
  return requests;
}
