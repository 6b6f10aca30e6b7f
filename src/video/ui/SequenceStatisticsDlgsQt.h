#pragma once
// The Qt dialogs of the sequence statistics' parameters (8027 and 8028).

void registerSequenceStatisticsDialogs();
