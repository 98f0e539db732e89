/** `ids` with `id` added (`present`) or taken out, as a new set: a store's snapshot never changes in place. */
export function withId(
  ids: ReadonlySet<string>,
  id: string,
  present: boolean,
): ReadonlySet<string> {
  const next = new Set(ids);
  if (present) next.add(id);
  else next.delete(id);
  return next;
}
