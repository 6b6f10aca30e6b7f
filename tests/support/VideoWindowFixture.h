#pragma once
// The main window of the image windows' tests with the video template beside the image
// one: ".dvt" files opened through tmpl get the video view.

#include <gtest/gtest.h>

#include "platform/framework/DocTemplate.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/ImageWindowFixture.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynamicViews.h"

class VideoWindowFixture : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        frame->resize(900, 700);
        tmpl = new CDocTemplate(IDR_VIDEO, kVideoDocString, RUNTIME_CLASS(CDynaCapDoc));
        tmpl->setContext(&app->context());
        app->AddDocTemplate(tmpl);
        registerDynamicViews();
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), 1);
    }
    void TearDown() override {
        ImageWindowFixture::TearDown();
        unregisterViewFactory("CDynaCapDoc");
    }

    CDocTemplate* tmpl = nullptr;
};
