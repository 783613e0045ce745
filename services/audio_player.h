#pragma once

#include <QString>
#include <functional>

namespace tarvo
{

// What a player says of itself: it plays, it stopped (at the end or when asked), or it
// could not play (with the reason: in Russian on its first line, the multimedia stack's
// own words on the lines after).
enum class PlayerState { Playing, Stopped, Failed };
using PlayerChanged = std::function<void(PlayerState state, const QString& error)>;

// One file at a time, played through the listening module. Lives on the thread that made it;
// `changed` is called there.
class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;
    virtual void play(const QString& file) = 0;
    virtual void stop() = 0;
};

using AudioPlayerFactory = AudioPlayer* (*)(const PlayerChanged& changed);

// The listening module's player, loaded on first use: Qt Multimedia and the sound stack it
// brings cost the window's start, and most runs never listen. Null, with the reason, when
// the module cannot be loaded.
AudioPlayerFactory audioPlayerFactory(QString* error = nullptr);

// The module at `path` is the one loaded from now on (a test, whose program lies elsewhere).
void setAudioPlayerModule(const QString& path);

// The symbol the module exports.
inline constexpr char AudioPlayerSymbol[] = "tarvo_audio_player";

} // namespace tarvo
