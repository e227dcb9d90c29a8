// The shell's folder browser as a person sees it: the toolkit's single-choice dialog over the
// items the browser offers, shown when no answer was scripted.
#pragma once

// Lets SHBrowseForFolderA ask a person through the toolkit.
void InstallFolderBrowserPresenter();
