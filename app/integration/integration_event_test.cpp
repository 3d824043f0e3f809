// The integration event and the host-object maps it carries.
#include <gtest/gtest.h>

#include "app/integration/integration_event.h"
#include "integration/scene_description.h"

namespace {

using namespace dorevezuvi;
using namespace QuorvelIntegration;
using iface::iptr;

// Reads the reference count without changing it: `add_ref` returns the raised count, so one less
// is the count before, and `release` undoes the raise. The tests compare two readings taken the
// same way and do not rely on an absolute number.
std::int32_t count_of(const iptr<iface::i_unknown_t>& object)
{
    const std::int32_t count = object->add_ref() - 1;
    object->release();
    return count;
}

// Two calls with the same number give two distinct objects with equal content, which is what the
// lookups by content below need.
iptr<i_camera_t> camera_with_id(std::uint8_t first)
{
    auto camera = make<pinhole_camera_t, i_camera_t>();
    camera->id()[0] = first;
    return camera;
}

TEST(IntegrationEvent, FourTypesInTheirOrderAndAnEmptyEventOfIdZero)
{
    const wxEventType types[] = {wxEVT_INTEGRATION_PROJECT, wxEVT_INTEGRATION_SCENE, wxEVT_INTEGRATION_ZOOM,
                                 wxEVT_INTEGRATION_CLOSE};
    // Event types are numbered as they are registered, so this holds only while the definitions
    // keep their order.
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(types[i - 1], types[i]);
    wxIntegrationEvent event(wxEVT_INTEGRATION_SCENE);
    EXPECT_EQ(event.GetId(), 0);
    EXPECT_EQ(event.GetEventType(), wxEVT_INTEGRATION_SCENE);
    EXPECT_TRUE(event.IsAllowed());
    EXPECT_FALSE(event.model_object || event.project_root || event.host_mesh_node);
    EXPECT_TRUE(event.material_numbers.empty() && event.camera_nodes.empty());
    EXPECT_EQ(wxString(event.GetClassInfo()->GetClassName()), "wxIntegrationEvent");
    EXPECT_TRUE(event.IsKindOf(wxCLASSINFO(wxNotifyEvent)));
}

TEST(IntegrationEvent, ACloneHoldsItsOwnReferencesAndTheVeto)
{
    auto scene = make<scene_t, i_model_object_t>();
    auto material = make<basic_material_t, i_material_t>();
    auto camera = camera_with_id(1);
    auto event = std::make_unique<wxIntegrationEvent>(wxEVT_INTEGRATION_PROJECT);
    event->model_object = scene;
    event->material_numbers[material] = 3;
    event->camera_nodes[camera] = nullptr;
    event->Veto();
    // Taken while the event already holds the material as a key, so that reference is in the
    // number: the clone brings `before + 1`, and destroying the original brings back `before`.
    const auto before = count_of(iface::identity(material));

    std::unique_ptr<wxEvent> copy(event->Clone());
    auto* clone = dynamic_cast<wxIntegrationEvent*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(count_of(iface::identity(material)), before + 1);
    event.reset();
    EXPECT_EQ(count_of(iface::identity(material)), before);
    EXPECT_FALSE(clone->IsAllowed());
    EXPECT_EQ(clone->model_object, scene);
    EXPECT_EQ(clone->material_numbers.at(material), 3);
    EXPECT_EQ(clone->camera_nodes.count(camera_with_id(1)), 1u) << "cameras are found by content";
}

TEST(HostObjects, CamerasAndMaterialsAreKeyedByContentEmptyKeysFirst)
{
    camera_node_map_t cameras;
    // Four insertions leave three entries: the second camera 2 finds the first one, and the null
    // key sorts in front, giving null, 1, 2.
    cameras[camera_with_id(2)];
    cameras[camera_with_id(1)];
    cameras[camera_with_id(2)];
    cameras[nullptr];
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_FALSE(cameras.begin()->first);
    EXPECT_EQ(std::next(cameras.begin())->first->id()[0], 1);

    // Neither is less than the other, so an ordered map takes these two separate materials for one
    // key.
    auto a = make<basic_material_t, i_material_t>(), b = make<basic_material_t, i_material_t>();
    EXPECT_FALSE(host_object_less(iface::identity(a), iface::identity(b)));
    EXPECT_FALSE(host_object_less(iface::identity(b), iface::identity(a)));
    // objects that do not compare by content order by address
    auto x = iface::identity(make<scene_t>()), y = iface::identity(make<scene_t>());
    EXPECT_NE(host_object_less(x, y), host_object_less(y, x));
}

} // namespace
