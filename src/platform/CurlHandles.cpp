/*
 * Runs libcurl's global initialisation once; later calls reuse the static result.
 */
#include "platform/CurlHandles.h"

void IniciaCurl() {
  static const bool pronto = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)pronto;
}
