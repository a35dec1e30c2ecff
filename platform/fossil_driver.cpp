/*
 * Keeps one process-wide driver: ActiveFossilDriver creates a PosixFossil if none is installed,
 * and installing another destroys the previous one.
 */
#include "platform/fossil_driver.h"

#include "platform/posix_fossil.h"

namespace {

std::unique_ptr<FossilDriver> activeDriver;

}  // namespace

void InstallFossilDriver(std::unique_ptr<FossilDriver> driver) { activeDriver = std::move(driver); }

FossilDriver& ActiveFossilDriver() {
  if (!activeDriver) activeDriver = std::make_unique<PosixFossil>();
  return *activeDriver;
}
