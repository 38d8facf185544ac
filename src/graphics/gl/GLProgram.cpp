/*
 * Holds a share of its device and, when destroyed, reports itself to that device.
 */
#include "graphics/gl/GLProgram.h"

#include "graphics/gl/GLDevice.h"

namespace Nimbrel::Graphics {

GLProgram::GLProgram(GLDevice* device) : owner(Share(device)) {}

GLProgram::~GLProgram()
{
    if (owner)
        owner->OnProgramDestroyed(this);
}

}  // namespace Nimbrel::Graphics
