// The host's soundtrack over the demo's music: a reloaded music file plays from where the
// Studio's clock is, and the music it replaced is let go only once nothing reads it.
#include "Soundtrack.h"

#include "utils/ResourceProxy.h"
#include "utils/gui/Widget.h"
#include "utils/studio/Root.h"

#include "support/SDLApplicationTest.h"
#include "support/SDLVideo.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace soundtrack_gl_test {

using namespace Nimbrel;
using Utils::Audio::Stream;

class SoundtrackGLTest : public Testing::SDLApplicationTest {};

TEST_F(SoundtrackGLTest, ReloadedMusicPlaysFromTheClocksTime)
{
    app->SetFileSystemRoot(NIMBREL_DEMO_DATA "/");
    StartApplication("soundtrack", 64, 64);
    if (HasFatalFailure())
        return;
    Utils::ResourceProxy* proxy = app->GetResourceProxy();
    auto load = [&](Stream* old) {
        return Managed<Stream>(static_cast<Stream*>(proxy->Reload(old, Utils::ResourceType::AudioStream, "music.ogg")));
    };
    auto* root = new Utils::Studio::Root(app.Get(), nullptr, nullptr, nullptr);
    root->Hide();
    {
        Managed<Stream> music = load(nullptr);
        host::Soundtrack soundtrack(*app, *root, music.Get());
        root->SetTime(10.0);
        soundtrack.Play();
        // The reload, as the watch makes it, drops the only other reference to the music played.
        music->AddRef();
        Managed<Stream> reloaded = load(music.Get());
        music.Set(nullptr);
        proxy->Collect();

        const double at = root->GetTime();
        EXPECT_TRUE(soundtrack.Follow(reloaded.Get()));
        EXPECT_FALSE(soundtrack.Follow(reloaded.Get())) << "the music playing already";
        EXPECT_EQ(soundtrack.GetMusic(), reloaded.Get());
        double heard = 0.0, moment = 0.0;
        EXPECT_TRUE(Testing::WaitFor([&] { return soundtrack.GetOutlet()->GetHeardPosition(heard, moment); }));
        EXPECT_GE(heard, at);
        EXPECT_LT(heard, at + 5.0) << "from the clock's time, not the start";
        root->Frame();
        EXPECT_GE(root->GetTime(), at);
    }
    root->Close();
    Utils::GUI::Widget::Collect();
}

}  // namespace soundtrack_gl_test
