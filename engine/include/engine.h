// The engine's SDK header: every public class of the engine core, rendering, scene files,
// controls, HTTP, audio, plug-ins and the message bridge, and the host layer beneath them.
#pragma once

#include "HostClock.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "HostImageDecoder.h"
#include "HostLog.h"
#include "HostRandom.h"
#include "HostTextRenderer.h"

// Engine core
#include "CCAffineTransform.h"
#include "CCArray.h"
#include "CCAutoreleasePool.h"
#include "CCBool.h"
#include "CCCommon.h"
#include "CCConfiguration.h"
#include "CCDataVisitor.h"
#include "CCDictionary.h"
#include "CCDouble.h"
#include "CCFileUtils.h"
#include "CCFloat.h"
#include "CCGeometry.h"
#include "CCInteger.h"
#include "CCObject.h"
#include "CCPointExtension.h"
#include "CCPoolManager.h"
#include "CCPrettyPrinter.h"
#include "CCSAXParser.h"
#include "CCScriptSupport.h"
#include "CCSet.h"
#include "CCString.h"
#include "CCTime.h"
#include "CCUserDefault.h"
#include "TypeInfo.h"
#include "ZipUtils.h"
#include "base64.h"
#include "ccColorTypes.h"
#include "ccMacros.h"
#include "ccPlainArray.h"

// Rendering
#include "CCGL.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrix4.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "ccShaders.h"
#include "ccVertexTypes.h"

// Platform classes of this host
#include "CCFileUtilsLinux.h"

// Scene files, controls and HTTP
#include "CCHttpClient.h"
#include "CCHttpRequest.h"
#include "CCHttpResponse.h"
