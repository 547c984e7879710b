#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/TDataModule.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"
#include "session/db/TValue.h"

// The ONE database, where the messaging commands keep telephone numbers and their checks:
// one connection and one query on it. Created by its user for one command, with no owner
// and no session, and destroyed afterwards. The connection takes its parameters like the
// session's (built-in defaults, then Config.ini's section "ONE"; default file "ONE.FDB"
// in PastaBase) but never writes Config.ini; it opens on the first statement and closes
// with the module.
//
// Log lines carry fixed prefixes ("ConsultaOne:", "DataOne.GeraID:", ...). Errors are
// logged "=Erro: <message>;" and reported through the results; no operation throws.
class TDataOne : public TDataModule {
 public:
  TDataOne();
  ~TDataOne() override;

  TConnection FConONE{"FConONE"};
  // The single query; after ConsultaOne it holds the result.
  TQuery QryOne{"QryOne", &FConONE};

  // Runs a SELECT into QryOne ("?" markers take FParams in order). Blank: false. Without
  // FExec the text is only set: true. With it: whether QryOne is open afterwards.
  bool ConsultaOne(const std::string& FSQL, bool FExec, const std::vector<TValue>& FParams = {});
  // Runs any other statement. False only for a blank one: a statement the database refuses
  // is logged with its error and still gives true.
  bool ExecutaOne(const std::string& FSQL, bool FExec, const std::vector<TValue>& FParams = {});
  // Reads the whole script (isql's form: SET TERM, EXECUTE BLOCK, ...) and, with FExec,
  // runs it statement by statement. False: blank text, a script that cannot be read as it
  // stands (nothing runs), no connection, or a refused statement (those before it stay).
  bool ExecutaScriptOne(const std::string& FSQL, bool FExec);
  // Runs the body as an EXECUTE BLOCK through ExecutaScriptOne, always executing: FExec
  // is not looked at. False for a blank body.
  bool ExecutaBlockOne(const std::string& FSQL, bool FExec);
  // The generator's value after adding FIncrease; -1 when it cannot be read, also when
  // the name is not a plain identifier (letters, digits, "_", "$"), since it cannot be bound.
  std::int64_t GeraID(const std::string& FGenerator, int FIncrease);

 private:
  void FConONEBeforeConnect(TConnection& connection);
};
