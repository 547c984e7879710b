/*
 * Passes the name "DataArquivo", the owner and the session on to TDataPadrao.
 */
#include "commands/UnitArquivo.Data.h"

TDataArquivo::TDataArquivo(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataArquivo", owner, session) {}
