// Contacts: the pairs touching after a step compared with those before, and the enter and
// exit events delivered to the shown components of both sides.

#include "platform/physics/world.h"

#include <algorithm>

namespace hoist {

// Calls the contact hooks, which are private to Component.
class ContactDispatch {
public:
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
    static void CollisionEnter(Component& c, const Collision& collision) { c.OnCollisionEnter(collision); }
};

}  // namespace hoist

namespace hoist::physics_detail {

Collider* World::PartCollider(const Handle& h, int index, ColliderRec** rec) const {
    ColliderRec* c = nullptr;
    if (h.kind == HandleKind::Body) {
        if (index >= 0 && index < static_cast<int>(h.body->parts.size())) c = h.body->parts[index].collider;
        else if (h.body->parts.size() == 1) c = h.body->parts[0].collider;
    } else {
        c = h.collider;
    }
    if (rec) *rec = c;
    return c ? c->comp.get() : nullptr;
}

bool World::HadPair(std::uint64_t key) const {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const Pair& p, std::uint64_t k) { return p.key < k; });
    return it != pairs.end() && it->key == key;
}

void World::ScanContacts(std::vector<Event>& events) {
    // The lists live with the world, so that a step whose contacts stay as they were takes no
    // memory: `now` becomes `pairs` by a swap, and the old `pairs` is the next step's `now`.
    std::vector<Pair>& now = pairsNow;
    std::vector<Fresh>& fresh = freshContacts;  // contact points of solid pairs that were not touching before
    now.clear();
    fresh.clear();
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        auto* h0 = static_cast<const Handle*>(m->getBody0()->getUserPointer());
        auto* h1 = static_cast<const Handle*>(m->getBody1()->getUserPointer());
        if (!h0 || !h1) continue;
        bool trigger = h0->kind == HandleKind::Trigger || h1->kind == HandleKind::Trigger;
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderRec *r0 = nullptr, *r1 = nullptr;
            Collider* c0 = PartCollider(*h0, pt.m_index0, &r0);
            Collider* c1 = PartCollider(*h1, pt.m_index1, &r1);
            if (!c0 || !c1) continue;
            std::uint64_t key = PairKey(r0->serial, r1->serial);
            bool had = HadPair(key);
            float limit = trigger ? (had ? kTriggerStay : kTriggerEnter) : (had ? kSolidStay : kSolidEnter);
            if (pt.getDistance() > limit) continue;
            bool zeroFirst = r0->serial < r1->serial;
            if (now.empty() || now.back().key != key)
                now.push_back({key, zeroFirst ? r0 : r1, zeroFirst ? r1 : r0, trigger, static_cast<std::uint32_t>(now.size())});
            if (!trigger && !had) {
                // m_normalWorldOnB points from body 1 to body 0.
                ContactPoint seen0{FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB),
                                   pt.getDistance(), c0, c1};
                ContactPoint seen1{FromBt(pt.getPositionWorldOnA()), -FromBt(pt.m_normalWorldOnB),
                                   pt.getDistance(), c1, c0};
                fresh.push_back({key, zeroFirst ? seen0 : seen1, zeroFirst ? seen1 : seen0, static_cast<std::uint32_t>(fresh.size())});
            }
        }
    }
    // Stable by key (ties in the order found), without the buffer std::stable_sort would take.
    auto byKeyThenOrder = [](const auto& x, const auto& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; };
    std::sort(now.begin(), now.end(), byKeyThenOrder);
    now.erase(std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
              now.end());
    std::sort(fresh.begin(), fresh.end(), byKeyThenOrder);

    // Both lists are sorted by key: walk them together. Exits first, then enters.
    std::vector<Event>& exits = events;
    std::vector<Event>& enters = entering;
    exits.clear();
    enters.clear();
    std::size_t i = 0, j = 0, f = 0;
    while (i < pairs.size() || j < now.size()) {
        if (j == now.size() || (i < pairs.size() && pairs[i].key < now[j].key)) {
            const Pair& gone = pairs[i++];
            if (gone.trigger) exits.push_back({Event::Kind::TriggerExit, gone.a->comp, gone.b->comp, {}, {}});
        } else if (i == pairs.size() || now[j].key < pairs[i].key) {
            const Pair& start = now[j++];
            Event e{start.trigger ? Event::Kind::TriggerEnter : Event::Kind::CollisionEnter, start.a->comp,
                    start.b->comp, {}, {}};
            while (f < fresh.size() && fresh[f].key < start.key) ++f;
            for (; f < fresh.size() && fresh[f].key == start.key; ++f) {
                e.contactsA.push_back(fresh[f].forA);
                e.contactsB.push_back(fresh[f].forB);
            }
            enters.push_back(std::move(e));
        } else {
            ++i, ++j;
        }
    }
    pairs.swap(now);
    for (Event& e : enters) exits.push_back(std::move(e));
    enters.clear();
}

bool World::Shown(Collider* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroyPending(); }

Rigidbody* World::BuiltBody(const Collider& c) const {
    return c.rec_ && c.rec_->body ? c.rec_->body->comp.get() : nullptr;
}

template <class Hook>
void World::Deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook) {
    if (!Shown(self.get()) || !Shown(other.get())) return;
    Ref<GameObject> receivers[2] = {&self->gameObject(), nullptr};
    if (Rigidbody* rb = BuiltBody(*self))
        if (&rb->gameObject() != &self->gameObject()) receivers[1] = &rb->gameObject();
    // The components are taken as Refs before any hook runs (a hook may add or destroy some),
    // into a buffer kept from call to call; a hook that steps the world meanwhile gets a fresh one.
    std::vector<Ref<Component>> targets;
    targets.swap(deliverTargets);
    for (const Ref<GameObject>& object : receivers) {
        if (!object) continue;
        targets.clear();
        for (const auto& comp : object->Components()) targets.emplace_back(comp.get());
        for (const Ref<Component>& target : targets) {
            if (!Shown(self.get()) || !Shown(other.get())) break;
            Component* c = target.get();
            if (c && c->IsActiveAndEnabled() && !c->IsDestroyPending()) hook(*c);
        }
        if (!Shown(self.get()) || !Shown(other.get())) break;
    }
    targets.clear();
    if (deliverTargets.capacity() < targets.capacity()) deliverTargets.swap(targets);
}

Collision World::MakeCollision(Collider& other, std::vector<ContactPoint> contacts) const {
    Collision col;
    col.collider = &other;
    col.rigidbody = BuiltBody(other);
    col.gameObject = col.rigidbody ? &col.rigidbody->gameObject() : &other.gameObject();
    col.transform = &col.gameObject->transform();
    col.contacts = std::move(contacts);
    return col;
}

void World::Dispatch(std::vector<Event>& events) {
    for (Event& e : events) {
        switch (e.kind) {
        case Event::Kind::TriggerExit:
        case Event::Kind::TriggerEnter: {
            bool enter = e.kind == Event::Kind::TriggerEnter;
            auto call = [enter](const Ref<Collider>& other) {
                return [enter, other](Component& c) {
                    if (!other) return;
                    if (enter) ContactDispatch::TriggerEnter(c, *other);
                    else ContactDispatch::TriggerExit(c, *other);
                };
            };
            Deliver(e.a, e.b, call(e.b));
            Deliver(e.b, e.a, call(e.a));
            break;
        }
        case Event::Kind::CollisionEnter: {
            if (Shown(e.a.get()) && Shown(e.b.get())) {
                Collision seenByA = MakeCollision(*e.b, e.contactsA);
                Deliver(e.a, e.b, [&](Component& c) { ContactDispatch::CollisionEnter(c, seenByA); });
            }
            if (Shown(e.a.get()) && Shown(e.b.get())) {
                Collision seenByB = MakeCollision(*e.a, e.contactsB);
                Deliver(e.b, e.a, [&](Component& c) { ContactDispatch::CollisionEnter(c, seenByB); });
            }
            break;
        }
        }
    }
}

void World::DeliverContacts() {
    // Taken out of the world while the hooks run, in case one steps the world again.
    std::vector<Event> events;
    events.swap(contactEvents);
    ScanContacts(events);
    if (!events.empty()) Dispatch(events);
    events.clear();
    if (contactEvents.capacity() < events.capacity()) contactEvents.swap(events);
}

}  // namespace hoist::physics_detail
