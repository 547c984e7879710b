#pragma once

// The common helpers under the name the product gives its common unit.
#include "common/Clock.h"
#include "common/CompletaString.h"
#include "common/DateTime.h"
#include "common/Telefone.h"
#include "common/TextHelpers.h"
#include "common/UrlHelpers.h"
#include "common/Utf8Text.h"
