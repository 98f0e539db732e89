import type { ReactNode } from 'react';
import { openUrl } from '../shell';

/** A link that opens its address in the user's browser; the page itself never navigates. */
export function ExternalLink({
  href,
  className,
  children,
}: {
  href: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <a
      href={href}
      className={className}
      onClick={(event) => {
        event.preventDefault();
        // Nothing is shown when the desktop cannot open it.
        openUrl(href).catch(() => {});
      }}
    >
      {children}
    </a>
  );
}
