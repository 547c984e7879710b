#pragma once

#include <string>
#include <vector>

#include "session/db/TQuery.h"

// A named holder of queries and RowSets; its name prefixes its log lines. The queries
// it registers are the ones DefineConexao attaches to the session's connections.
class TDataModule {
 public:
  explicit TDataModule(std::string name) : FName(std::move(name)) {}
  virtual ~TDataModule() = default;
  TDataModule(const TDataModule&) = delete;
  TDataModule& operator=(const TDataModule&) = delete;

  const std::string& Name() const { return FName; }
  const std::vector<TQuery*>& Queries() const { return FQueries; }

 protected:
  // Registers a query member; call from the constructor for each one.
  void AddQuery(TQuery& query) { FQueries.push_back(&query); }

 private:
  std::string FName;
  std::vector<TQuery*> FQueries;
};
