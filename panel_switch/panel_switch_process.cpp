#include "panel_switch/panel_switch.h"
#include "split/interface_codes.h"

namespace panel_switch {

namespace ProcessService = kx::ProcessService;
using kx::objectFunction;
using kx::ProcessBinding;

PanelSwitchProcess::PanelSwitchProcess(HostCallback hostCallback, uint32_t hostData) noexcept
    : ProcessModuleBase(hostCallback, hostData) {}

void PanelSwitchProcess::open() noexcept {
    setProcessFunction(ProcessBinding{objectFunction<&PanelSwitchProcess::process>(), 0, 0, 0});
    ProcessModuleBase::open();
    callHost(ProcessService::Idle);
}

void PanelSwitchProcess::process() noexcept { callHost(ProcessService::Idle); }

}  // namespace panel_switch
