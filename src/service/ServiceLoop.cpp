/*
 * Runs the service until stopped. The main thread waits on control signals for at most a second,
 * and each tick runs TimerExecucaoTimer on a thread of its own. When the tick ends, that thread
 * sets the atomic FTickDone and wakes the main thread, which joins it in EndTick. While a tick
 * runs, Stop and Pause only mark themselves pending, and the loop exits only once no tick thread
 * remains. RunOnce instead runs one tick on the calling thread, with no signals and no timer.
 */
#include "service/ServiceLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/Clock.h"
#include "platform/ControlSignals.h"
#include "platform/SystemdNotify.h"

namespace {

using Clock = std::chrono::steady_clock;
using TStatus = TTirselBackup::TStatus;

std::string Moment() { return FormatDateTime("dd/MM/yyyy hh:mm:ss", Now()); }

class Loop {
 public:
  explicit Loop(TTirselBackup& service) : FService(service) {}

  // The service starts before the timer is armed and readiness is reported.
  int Run() {
    FService.ServiceStart();
    ArmTimer();
    NotifyReady();
    Report("Aguardando a primeira verificação");
    for (;;) {
      // Woken early by Wake when a tick finishes, or otherwise after at most TimeUntilTick.
      const TControlRequest request = FSignals.Wait(TimeUntilTick());
      // A finished tick is joined first, so a request arriving in the same wake sees the service
      // idle.
      if (FTickDone) EndTick();
      if (request != TControlRequest::None) Handle(request);
      // A stop during a tick keeps the loop going until EndTick joins the thread.
      if (FStopWanted && !FTick.joinable()) break;
      if (!FTick.joinable() && FService.TimerEnabled() && Clock::now() >= FNextTick) StartTick();
    }
    NotifyStopping();
    FService.ServiceStop();
    return 0;
  }

 private:
  // Armed when a tick ends, so the interval is counted from the end of the previous tick and
  // excludes its duration.
  void ArmTimer() { FNextTick = Clock::now() + std::chrono::milliseconds(FService.Temporizador()); }

  // Never more than a second: the clock is read again after each wait, so a clock that
  // jumps or runs faster (a test under faketime) moves the timer along with it.
  std::chrono::milliseconds TimeUntilTick() const {
    const std::chrono::milliseconds most(1000);
    if (FTick.joinable() || !FService.TimerEnabled()) return most;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FNextTick - Clock::now());
    // An overdue tick gives 0, so Wait returns at once; 2500 ms left gives a 1000 ms wait.
    return std::clamp(left, std::chrono::milliseconds(0), most);
  }

  void StartTick() {
    // Cleared before the thread starts so that a stale true cannot trigger EndTick early.
    FTickDone = false;
    Report("Verificação em andamento desde " + Moment());
    // The thread uses this; it is always joined before Run returns, because the loop breaks only
    // when no tick thread is joinable.
    FTick = std::thread([this] {
      FService.TimerExecucaoTimer();
      FTickDone = true;
      FSignals.Wake();
    });
  }

  void EndTick() {
    FTick.join();
    FTickDone = false;
    FLastTick = Moment();
    // Copied here: the tick thread writes them.
    FLastRun = FService.UltimoResumo();
    FLastBackup = FService.UltimoBackup();
    // A pause asked for during the tick takes effect here.
    if (FPauseWanted) {
      FPauseWanted = false;
      FService.ServicePause();
    }
    if (FService.TimerEnabled()) ArmTimer();
    Report(FService.Status() == TStatus::Paused ? "Pausado" : "Aguardando");
  }

  // A request during a tick only changes the status; the handler runs once the tick ends.
  void Handle(TControlRequest request) {
    const bool busy = FTick.joinable();
    switch (request) {
      case TControlRequest::Stop:
        FStopWanted = true;
        if (busy) {
          FService.SetStatus(TStatus::StopPending);
          NotifyStopping();
          Report("Parando: aguardando o fim da verificação em andamento");
        }
        break;
      case TControlRequest::Pause:
        if (busy) {
          FPauseWanted = true;
          FService.SetStatus(TStatus::PausePending);
          Report("Pausando: aguardando o fim da verificação em andamento");
        } else if (FService.Status() == TStatus::Running) {
          FService.ServicePause();
          Report("Pausado");
        }
        break;
      case TControlRequest::Continue:
        // Continue cancels any pending pause; during a tick it only restores the Running status.
        FPauseWanted = false;
        if (busy) {
          FService.SetStatus(TStatus::Running);
        } else if (FService.Status() == TStatus::Paused) {
          FService.ServiceContinue();
          ArmTimer();
          Report("Aguardando");
        }
        break;
      case TControlRequest::None:
        break;
    }
  }

  void Report(const std::string& state) {
    std::string text = state;
    if (!FLastTick.empty()) text += "; última verificação: " + FLastTick;
    if (!FLastBackup.empty()) text += "; último backup: " + FLastBackup;
    // The last row run, when it was not that backup (a mail, an upload, a restore).
    if (!FLastRun.empty() && !FLastBackup.ends_with(FLastRun)) text += "; última tarefa: " + FLastRun;
    if (FService.TimerEnabled() && !FTick.joinable()) {
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(FNextTick - Clock::now()).count();
      // A deadline already passed shows as 0 s, not a negative number.
      text += "; próxima em " + std::to_string(std::max<long long>(left, 0)) + " s";
    }
    NotifyStatus(text);
  }

  TTirselBackup& FService;
  TControlSignals FSignals;
  std::thread FTick;
  // Atomic because the tick thread writes it and the main thread reads it.
  std::atomic<bool> FTickDone{false};
  bool FStopWanted = false;
  bool FPauseWanted = false;
  Clock::time_point FNextTick;
  std::string FLastTick;
  std::string FLastRun;
  std::string FLastBackup;
};

}  // namespace

int RunServiceLoop(TTirselBackup& service) {
  Loop loop(service);
  return loop.Run();
}

// The exit status comes from TickFalhou, read after ServiceStop.
int RunOnce(TTirselBackup& service) {
  service.ServiceStart();
  service.TimerExecucaoTimer();
  service.ServiceStop();
  return service.TickFalhou() ? 1 : 0;
}
