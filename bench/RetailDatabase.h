#pragma once

#include <string>

namespace bench {

// Rows of the generated shop. The defaults give a database of about 1 GiB whose gbak
// dump is about 650 MB.
struct RetailScale {
  int Products = 40000;
  int Customers = 150000;
  int Sales = 950000;  // with 1 to 9 items each, 5 on average
};

// Makes a DADOS.FDB at path as the product's own would look after a few years of a busy
// shop: the system's schema plus products, customers, sales and sale items. Nothing is
// done when the file already exists, so reruns measure the same database. The file is
// built under another name and renamed when complete. Throws std::runtime_error.
void EnsureRetailDatabase(const std::string& path, const RetailScale& scale = {});

}  // namespace bench
