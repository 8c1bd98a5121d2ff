#pragma once
// One-off callbacks on the scheduler.
#include <functional>
#include <string>

namespace kit {
class Node;
}

// A new scheduler key, "qmUKeyForSchedule" followed by a process-wide counter.
std::string qm_getUKeyForSchedule();
// Runs the callback once in the next frame, on an empty carrier node added to
// the parent (the running scene when null); removing the parent first
// cancels it. With neither a parent nor a running scene it logs and does
// nothing.
void qm_doNextFrame(std::function<void()> callback, kit::Node* parent = nullptr);
// The same, once after the given seconds.
void qm_delay(float seconds, std::function<void()> callback, kit::Node* parent = nullptr);
