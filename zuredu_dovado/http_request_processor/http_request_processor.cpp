/*
 * Creates the web layer's implementation object and returns it as the abstract
 * HttpRequestProcessor, so that callers need neither the implementation's header nor its type.
 */
#include "http_request_processor.h"

#include "processor/http_request_processor_impl.h"

HttpRequestProcessor *HttpRequestProcessor::create(ZureduDovado *server,
                                                   NetworkMessageProcessor *networkMessageProcessor,
                                                   const QString &webRootDir, QObject *parent)
{
    return new http_request_processor_impl::HttpRequestProcessorImpl(server, networkMessageProcessor, webRootDir,
                                                                      parent);
}
