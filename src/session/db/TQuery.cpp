/*
 * Runs its SQL on the borrowed connection. Open loads the result into the inherited rows, while
 * Run and ExecSQL leave those rows untouched.
 */
#include "session/db/TQuery.h"

#include "session/db/EDatabaseError.h"

TConnection& TQuery::RequireConnection() const {
  if (!FConnection) throw EDatabaseError(FName + ": sem conexão definida");
  return *FConnection;
}

TResult TQuery::Run(const std::vector<TValue>& params) { return RequireConnection().Execute(FSQL, params); }

void TQuery::Open(const std::vector<TValue>& params) {
  // Clearing first means a refused statement leaves the query inactive and empty, not showing the
  // old rows.
  Clear();
  Load(Run(params));
}

std::int64_t TQuery::ExecSQL(const std::vector<TValue>& params) { return Run(params).RowsAffected; }
