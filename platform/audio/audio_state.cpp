// What sound sources add to the presentation part of the state hash (state_hash.h).

#include "platform/audio/audio.h"
#include "platform/engine/state_hash.h"

namespace hoist {
namespace {

const bool kAudioSourceStateFields =
    AddStateFields<AudioSource>(StatePart::Presentation, [](const AudioSource& s, StateFields& out) {
        out.Add("clip", s.Clip() ? s.Clip()->path : "");
        out.Add("playing", s.IsPlaying());
        out.Add("paused", s.IsPaused());
        out.Add("volume", s.Volume());
    });

}  // namespace
}  // namespace hoist
