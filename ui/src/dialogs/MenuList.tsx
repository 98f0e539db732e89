import { useEffect, useRef } from 'react';
import { translate } from '../i18n';
import { openUrl } from '../shell';
import { sitePages } from './sitePages';

interface MenuListProps {
  onClose(): void;
  onSettings(): void;
  onAbout(): void;
}

/**
 * The open menu, hung inside the header's menu holder. While it is shown, Escape and a
 * mouse-button press outside the holder close it; a press on the menu button lies inside, so
 * the button's own click closes the menu without opening it again.
 */
export function MenuList({ onClose, onSettings, onAbout }: MenuListProps) {
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const holder = list.current?.parentElement ?? null;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    const onMouseDown = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !holder?.contains(event.target)) onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('mousedown', onMouseDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('mousedown', onMouseDown);
    };
  }, [onClose]);

  const item = (label: string, action: () => void) => (
    <button
      type="button"
      role="menuitem"
      onClick={() => {
        onClose();
        action();
      }}
    >
      {label}
    </button>
  );

  return (
    <div className="menu-list" role="menu" ref={list}>
      {item(translate('settings.open'), onSettings)}
      {item(translate('about.open'), onAbout)}
      {item(translate('about.help'), () => void openUrl(sitePages().help).catch(() => {}))}
    </div>
  );
}
