#pragma once

#include <curl/curl.h>

// libcurl's global set-up, done once before the first handle of the process.
void IniciaCurl();

// libcurl's handles and texts, released on every way out.
struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(char* text) const { curl_free(text); }
};
