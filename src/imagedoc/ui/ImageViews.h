#pragma once
// Windows of the image documents: attaches the image view to the image template and the
// live-video view to the live template, and the dimension-list view to its template.
void registerImageViews();
