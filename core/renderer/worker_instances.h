// What one render worker takes from the factories for a pass: a sampler, a camera instance and an
// integrator instance, given back however the worker ends.
#pragma once

#include <new>

#include "core/cameras/camera.h"
#include "core/integrators/integrator.h"
#include "core/samplers/sampler.h"

namespace quorvel {

class worker_instances_t {
public:
    worker_instances_t(i_sampler_factory_t& samplers, i_camera_factory_t& cameras, i_integrator_factory_t& integrators)
        : samplers_(samplers), cameras_(cameras), integrators_(integrators)
    {
    }
    ~worker_instances_t()
    {
        integrators_.delete_instance(integrator);
        if (sampler)
            samplers_.return_sampler(sampler);
        cameras_.destroy_instance(camera);
    }
    worker_instances_t(const worker_instances_t&) = delete;
    worker_instances_t& operator=(const worker_instances_t&) = delete;

    // Takes all three; what was taken goes back with this object when one is missing.
    void take()
    {
        sampler = samplers_.take_sampler();
        camera = cameras_.create_instance();
        integrator = integrators_.create_instance();
        if (!sampler || !camera || !integrator)
            throw std::bad_alloc();
    }

    sampler_t* sampler = nullptr;
    i_camera_instance_t* camera = nullptr;
    i_integrator_instance_t* integrator = nullptr;

private:
    i_sampler_factory_t& samplers_;
    i_camera_factory_t& cameras_;
    i_integrator_factory_t& integrators_;
};

} // namespace quorvel
