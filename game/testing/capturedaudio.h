// The game's audio tests run the real audio layer on the capture output: nothing is heard and nothing
// moves until a test mixes.
#pragma once

#include "kelvane/audio/laudio.h"

#include <cstdint>
#include <string>
#include <vector>

// lAudio with a device on the capture output, made on the first call.
Kelvane_lib::lAudioDevice* CapturedAudioDevice();
// The handle of device channel i.
uint32_t DeviceChannel(int i);
// Stops every channel of the device, so a test starts with all of them silent.
void StopDeviceChannels();
// Device channels 0 to n - 1 that are playing now.
std::vector<int> PlayingChannels(int n);
// Mixes stereo frames, servicing the streams after every 1024.
std::vector<int16_t> MixFrames(int frames);
double Rms(const std::vector<int16_t>& stereo);
int SignChanges(const std::vector<int16_t>& stereo);

// A mono 16-bit RIFF wave file of a sine with the given period in frames.
std::string WaveFile(int frames, int rate, int period = 50, int amplitude = 8000);
