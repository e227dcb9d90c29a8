// How a run ended, as its last status text says it: what went, what stayed and why. The text is
// made of references into the uninstaller's language texts (resolved in the language it speaks)
// and of the names of printers and drivers, which no language changes; the uninstaller shows it
// at the end of its progress page and on its finish page, whose text controls read HTML.
#pragma once

#include <cstddef>
#include <vector>

#include "common/StdString.h"

// The reference to a component's name in the uninstaller's language texts.
CStdString ComponentName(const CStdString& key);

class RemovalReport {
 public:
  // The longest text the progress channel carries.
  static constexpr size_t kTextLimit = 511;

  // One entry of the script's [Uninstall] list (its language text is "Components." + key): whether
  // something of it went, whether something of it stays because it was not chosen, and whether
  // something chosen of it could not go (a component that failed, a busy printer).
  struct Part {
    CStdString key;
    bool went = false;
    bool unchosenStays = false;
    bool failed = false;
  };
  // A printer or driver that stays, and the other one of the pair: a busy printer's driver, or
  // the printer that still uses a driver.
  struct Pair {
    CStdString name;
    CStdString other;
  };

  void AddPart(const Part& part) { parts_.push_back(part); }
  // The parts of the script's [Uninstall] entries in their order: the printers' and the drivers'
  // as the spooler left them, each other entry's as the run left it (outcomes, by key, with a
  // failed one named as failed); an entry the run did not remove from was not chosen, and the
  // uninstaller's own entry is no part.
  void AddEntries(const std::vector<CStdString>& keys, const Part& printers, const Part& drivers,
                  const std::vector<Part>& outcomes);
  // A component named by its key: it shows as its language text.
  void AddFailedComponent(const CStdString& key);
  // A chosen printer or driver the spooler would not let go.
  void AddFailedName(const CStdString& name);
  void AddBusyPrinter(const Pair& printerAndDriver) { busyPrinters_.push_back(printerAndDriver); }
  void AddDriverInUse(const Pair& driverAndPrinter) { driversInUse_.push_back(driverAndPrinter); }
  void SetRestart(bool restart) { restart_ = restart; }

  // The text, at most kTextLimit characters: lists too long for it end in "and more".
  CStdString Text() const;

 private:
  // The text with at most cap items of each list.
  CStdString compose(size_t cap) const;
  // Whether everything the script lists is gone.
  bool allGone() const;

  std::vector<Part> parts_;
  std::vector<CStdString> failed_;  // items as shown: references or escaped names
  std::vector<Pair> busyPrinters_;
  std::vector<Pair> driversInUse_;
  bool restart_ = false;
};
