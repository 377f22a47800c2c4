/*
 * Holds the one services object, built on the first call.
 */
#include "edit/edit_services.h"

namespace edit {

EditScreenServices& editScreenServices() {
    static EditScreenServices services;
    return services;
}

}  // namespace edit
