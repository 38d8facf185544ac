// COLLADA orthographic cameras: the magnification reaches the scene's camera as glTF's does.
#include "ColladaFixture.h"

#include "utils/scenegraph/TargetNodes.h"

#include <gtest/gtest.h>

#include <string>

namespace collada_camera_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

// Searches depth first, checking a node before its children and the children in index order, and
// returns the camera of the first camera node it meets. It returns null when the subtree holds
// none. The node passed in must not be null.
SceneGraph::Camera* FirstCamera(SceneGraph::Node* node)
{
    if (node->GetType() == NodeTypeCamera)
        return static_cast<CameraNode*>(node)->GetCamera();
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (SceneGraph::Camera* found = FirstCamera(node->GetChild(i)))
            return found;
    return nullptr;
}

// xmag as written, else ymag times the aspect (the file's, or the camera's own 4/3); xmag and
// ymag without an aspect_ratio give the aspect. A perspective camera has no magnification.
TEST(ColladaCamera, OrthographicCamerasKeepTheirMagnification)
{
    struct Case {
        const char* type;
        const char* optics;
        // When this is zero, the camera must carry no magnification at all. Otherwise it is the x
        // magnification expected after the loader fills in whatever the document leaves out.
        float xmag;  // 0: none
        // The expected aspect. With xmag 4 and ymag 2 and no aspect_ratio, it is 4 / 2 = 2. With
        // ymag 3 alone, the aspect falls to 4/3, so xmag is 3 * 4/3 = 4.
        float aspect;
    } cases[] = {
        {"orthographic", "<xmag>4</xmag><aspect_ratio>2</aspect_ratio>", 4, 2},
        {"orthographic", "<ymag>3</ymag><aspect_ratio>2</aspect_ratio>", 6, 2},
        {"orthographic", "<ymag>3</ymag>", 4, 1.3333334f},
        {"orthographic", "<xmag>4</xmag><ymag>2</ymag>", 4, 2},
        {"perspective", "<xfov>60</xfov><aspect_ratio>1.5</aspect_ratio>", 0, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optics);
        ColladaFiles files;
        // Writes one camera whose technique element is named by c.type, so the optics sit inside
        // either orthographic or perspective, and adds a scene node that instances it.
        Managed<Scene> scene = files.Build(Collada(
            std::string("<library_cameras><camera id=\"cam\"><optics><technique_common><") + c.type + ">" + c.optics +
            "<znear>0.5</znear><zfar>90</zfar></" + c.type + "></technique_common></optics></camera></library_cameras>" +
            VisualScene("<node><instance_camera url=\"#cam\"/></node>")));
        SceneGraph::Camera* camera = FirstCamera(scene->GetRoot());
        ASSERT_NE(camera, nullptr);
        if (c.xmag == 0) {
            EXPECT_EQ(camera->GetXMag(), nullptr);
        } else {
            ASSERT_NE(camera->GetXMag(), nullptr);
            EXPECT_NEAR(ValuesAt(camera->GetXMag(), 0)[0], c.xmag, 1e-5);
            // A camera given a magnification must read its x field of view as zero rather than as
            // a value of its own.
            EXPECT_EQ(ValuesAt(camera->GetXFov(), 0)[0], 0.0f);
        }
        // The tolerance is wider than exact equality because 4/3 is not exact as a float.
        EXPECT_NEAR(ValuesAt(camera->GetAspect(), 0)[0], c.aspect, 1e-6);
        // Checked in every case, so the far plane must come through for both kinds of camera.
        EXPECT_EQ(ValuesAt(camera->GetZFar(), 0)[0], 90.0f);
    }
}

}  // namespace collada_camera_test
