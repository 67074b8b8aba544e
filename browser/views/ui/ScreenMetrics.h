#pragma once
// The screen's figures that the toolkit-free document asks for (the chart font's pixel height).

// Installs the screen's vertical pixels per inch as the application's figure; called before
// the first document is made.
void InstallScreenMetrics();
