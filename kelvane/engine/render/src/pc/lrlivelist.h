// The objects of one class that exist, linked through two pointer members of their own: nothing is
// allocated, and statics made at any time join safely since the head needs no construction.
#pragma once

namespace Kelvane_lib::lRenderPC_Private {

template <class T, T* T::*Prev, T* T::*Next>
struct lrLiveList {
    static inline T* s_pHead = nullptr;

    static void Link(T* object)
    {
        object->*Prev = nullptr;
        object->*Next = s_pHead;
        if (s_pHead)
            s_pHead->*Prev = object;
        s_pHead = object;
    }
    static void Unlink(T* object)
    {
        if (object->*Prev)
            (object->*Prev)->*Next = object->*Next;
        else if (s_pHead == object)
            s_pHead = object->*Next;
        if (object->*Next)
            (object->*Next)->*Prev = object->*Prev;
        object->*Prev = object->*Next = nullptr;
    }
    template <class Function>
    static void ForEach(Function function)
    {
        for (T* object = s_pHead; object; object = object->*Next)
            function(*object);
    }
};

} // namespace Kelvane_lib::lRenderPC_Private
