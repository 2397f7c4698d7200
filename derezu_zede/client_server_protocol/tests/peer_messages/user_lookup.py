"""User lookup and import: users by id, user search, accounts to import, the data sync notice."""
from .fields import Bool, Int64List, Record, RecordList, String, request, response, response_without_error
from .users import USER, USER_PROPERTIES, USER_STATUS

# User name, password in clear text, status, administrator flag, profile, rooms to join, rooms to moderate.
USER_TO_IMPORT = Record([String(30), String(30), USER_STATUS, Bool(), USER_PROPERTIES, Int64List(sorted_set=True),
                         Int64List(sorted_set=True)])

MESSAGES = {
    69: ("DataSyncRequiredEvent", []),
    99: ("UsersByUserIdsRequest", request(Int64List(sorted_set=True))),
    100: ("UsersByUserIdsResponse", response_without_error(RecordList(USER, unique_key=True))),
    206: ("SearchUserRequest", request(String(40))),
    207: ("SearchUserResponse", response_without_error(RecordList(USER))),
    362: ("ImportUsersRequest", request(RecordList(USER_TO_IMPORT))),
    363: ("ImportUsersResponse", response()),
}
