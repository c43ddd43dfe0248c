#include "level_light.h"

namespace example {

// A fresh instance starts dark; a restored one shows the level it had.
void LevelLightEditor::open(bool restoreFromPins) noexcept {
    showLevel(restoreFromPins ? pin(LevelPin).getFloat() : 0.0f);
}

// The host tells of every pin change, the light's own writes included: only the level counts.
void LevelLightEditor::onPinChange(kx::EditorPin& changed) noexcept {
    if (changed.index == LevelPin) {
        showLevel(changed.getFloat());
    }
}

void LevelLightEditor::showLevel(float level) noexcept { pin(LightPin).setBool(level >= 0.5f); }

}  // namespace example
