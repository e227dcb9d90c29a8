// Working storage of a thread that keeps its capacity from one call to the next, for the calls
// made for every item of a long run: texts and lists assigned again take no memory once they
// have grown. Each Tag names a room of its own, so that two callers never share one.
//
// A thread's objects are torn down before the process's exit handlers run, and those may still
// call in (the deletions a batch file leaves for its starter's exit): asked for once the room
// is gone, ThreadRoom answers nullptr, and RoomForCall gives the call a room of its own.
#pragma once

namespace winsim {

template <typename Room, typename Tag>
struct ThreadRoomGone {
  // Without a destructor, so readable as long as the thread lives.
  static thread_local bool gone;
};

template <typename Room, typename Tag>
thread_local bool ThreadRoomGone<Room, Tag>::gone = false;

template <typename Room, typename Tag = Room>
Room* ThreadRoom() {
  struct Holder {
    Room room;
    ~Holder() { ThreadRoomGone<Room, Tag>::gone = true; }
  };
  if (ThreadRoomGone<Room, Tag>::gone) return nullptr;
  thread_local Holder holder;
  return &holder.room;
}

// The thread's room while there is one, else a room of this call's own.
template <typename Room, typename Tag = Room>
class RoomForCall {
 public:
  Room& operator*() { return kept_ ? *kept_ : own_; }

 private:
  Room* kept_ = ThreadRoom<Room, Tag>();
  Room own_;
};

}  // namespace winsim
