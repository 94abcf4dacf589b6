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

std::vector<World::Event> World::ScanContacts() {
    std::vector<Pair> now;
    struct Fresh {
        std::uint64_t key;
        ContactPoint forA, forB;  // seen from the lower and the higher serial
    };
    std::vector<Fresh> fresh;  // contact points of solid pairs that were not touching before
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
                now.push_back({key, zeroFirst ? r0 : r1, zeroFirst ? r1 : r0, trigger});
            if (!trigger && !had) {
                // m_normalWorldOnB points from body 1 to body 0.
                ContactPoint seen0{FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB),
                                   pt.getDistance(), c0, c1};
                ContactPoint seen1{FromBt(pt.getPositionWorldOnA()), -FromBt(pt.m_normalWorldOnB),
                                   pt.getDistance(), c1, c0};
                fresh.push_back({key, zeroFirst ? seen0 : seen1, zeroFirst ? seen1 : seen0});
            }
        }
    }
    std::stable_sort(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    now.erase(std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
              now.end());
    std::stable_sort(fresh.begin(), fresh.end(), [](const Fresh& x, const Fresh& y) { return x.key < y.key; });

    // Both lists are sorted by key: walk them together.
    std::vector<Event> exits, enters;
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
    pairs = std::move(now);
    for (Event& e : enters) exits.push_back(std::move(e));
    return exits;
}

bool World::Shown(Collider* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroyPending(); }

Rigidbody* World::BuiltBody(const Collider& c) const {
    return c.rec_ && c.rec_->body ? c.rec_->body->comp.get() : nullptr;
}

template <class Hook>
void World::Deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook) {
    if (!Shown(self.get()) || !Shown(other.get())) return;
    std::vector<Ref<GameObject>> receivers{&self->gameObject()};
    if (Rigidbody* rb = BuiltBody(*self))
        if (&rb->gameObject() != &self->gameObject()) receivers.emplace_back(&rb->gameObject());
    for (const Ref<GameObject>& object : receivers) {
        if (!object) continue;
        std::vector<Ref<Component>> targets;
        for (const auto& comp : object->Components()) targets.emplace_back(comp.get());
        for (const Ref<Component>& target : targets) {
            if (!Shown(self.get()) || !Shown(other.get())) return;
            Component* c = target.get();
            if (c && c->IsActiveAndEnabled() && !c->IsDestroyPending()) hook(*c);
        }
    }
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
    auto events = ScanContacts();
    Dispatch(events);
}

}  // namespace hoist::physics_detail
