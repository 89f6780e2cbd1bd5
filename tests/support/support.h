// Test helpers shared by every test group.
#pragma once
