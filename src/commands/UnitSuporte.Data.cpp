#include "commands/UnitSuporte.Data.h"

// Placeholder bodies while the monthly closing is being written.

TDataSuporte::TDataSuporte(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataSuporte", owner, session) {}

TDataSuporte::~TDataSuporte() = default;

bool TDataSuporte::ComandoExecutaFechamentoMensal(const std::string&, bool) { return false; }
bool TDataSuporte::ComandoEnviaEmailFechamentoMensal(int) { return false; }
