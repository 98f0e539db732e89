/**
 * The first `limit` UTF-16 code units of `text`, one fewer when the cut would split a
 * surrogate pair: a lone half would make the text unreadable as JSON on the native side.
 */
export function cutToCodeUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const splitsPair = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, splitsPair ? limit - 1 : limit);
}
