import { translate } from '../i18n';

interface MenuButtonProps {
  expanded: boolean;
  onToggle(): void;
}

/** The header's menu button: three bars, the menu's state for assistive technology. */
export function MenuButton({ expanded, onToggle }: MenuButtonProps) {
  return (
    <button
      type="button"
      className="menu-trigger"
      aria-haspopup="menu"
      aria-expanded={expanded}
      aria-label={translate('menu.open')}
      onClick={onToggle}
    >
      <svg width="20" height="20" viewBox="0 0 20 20" fill="currentColor" aria-hidden="true">
        <rect x="2" y="4" width="16" height="2" rx="1" />
        <rect x="2" y="9" width="16" height="2" rx="1" />
        <rect x="2" y="14" width="16" height="2" rx="1" />
      </svg>
    </button>
  );
}
