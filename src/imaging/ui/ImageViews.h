#pragma once
// Windows of the image documents: attaches the image view to the image template.
void registerImageViews();
