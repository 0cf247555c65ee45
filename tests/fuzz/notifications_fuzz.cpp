// The kept local notifications ("notifications.json" in the data folder) read through the
// notifications service's own load: the due ones are taken, one more is scheduled (the service
// writes the file back), and a second load reads what the first one left.
#include "FuzzSupport.h"
#include "HostClock.h"
#include "HostFiles.h"
#include "SimulatedNotifications.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    engine::host::makeDirectories(engine::host::userDataDirectory());
    // The service keeps its file in the data folder under this name.
    engine::host::writeFileAtomically(engine::host::userDataDirectory() + "notifications.json", data, size);
    engine::host::VirtualClock clock(1'700'000'000'000'000);
    engine::host::setClock(&clock);
    engine::SimulatedNotifications& notifications = engine::SimulatedNotifications::shared();
    for (int load = 0; load < 2; ++load) {
        notifications.reset();
        notifications.load();
        notifications.takeDue();
        engine::LocalNotification next;
        next.fireDate = 1'700'003'000;
        next.timeZone = "UTC";
        next.alertBody = "hearts";
        next.badgeNumber = 1;
        notifications.scheduleLocalNotification(next);
        clock.advanceSeconds(3600);
    }
    notifications.cancelAllLocalNotifications();
    notifications.reset();
    engine::host::setClock(nullptr);
    return 0;
}
