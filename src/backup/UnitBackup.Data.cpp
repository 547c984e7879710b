/*
 * Constructs the backup module and passes both of its queries to the base module's AddQuery.
 */
#include "backup/UnitBackup.Data.h"

TDataBackup::TDataBackup(const TDataModule* owner, TDataSession* session) : TDataPadrao("DataBackup", owner, session) {
  AddQuery(QryConfigBackup);
  AddQuery(QrySystemBackup);
}
